#pragma once

#include <QImage>
#include <QPainterPath>
#include <QString>

namespace mirvo::assetgen {

// Suit symbol in a unit box centred on the origin (suit 0 spade, 1 heart, 2 club, 3 diamond).
QPainterPath SuitPath(int suit);

// Card pictures, shared with the pictures that show cards (splash, lobby buttons).
QString CardFaceName(int suit, int rank);
QImage DrawCardFace(int suit, int rank);
QImage DrawCardBack(int deck);

// Guest character portrait, shared with the pictures that show players.
QImage DrawGuestAvatar(int number, int size);

// The wordmark, transparent background.
QImage DrawLogo(int width);

}  // namespace mirvo::assetgen
