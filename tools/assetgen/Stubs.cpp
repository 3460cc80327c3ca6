/*
 * Defines AddDealer and AddUi with empty bodies, so neither registers anything.
 */
#include "Art.h"
#include "Catalog.h"
#include "Shapes.h"
namespace mirvo::assetgen {
void AddDealer(Catalog&) {}
void AddUi(Catalog&) {}
}  // namespace mirvo::assetgen
