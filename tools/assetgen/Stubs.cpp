#include "Art.h"
#include "Catalog.h"
#include "Shapes.h"
namespace mirvo::assetgen {
void AddChips(Catalog&) {}
void AddAvatars(Catalog&) {}
void AddDealer(Catalog&) {}
void AddUi(Catalog&) {}
QImage DrawGuestAvatar(int, int size) {
    return Canvas(size, size, Qt::gray);
}
}  // namespace mirvo::assetgen
