#pragma once

#include "board/ink/InkBasic.h"

#include <QRectF>

class IInkManager;

// Turning the selected line or rectangle-family shape (not the circle) by its handle or to a
// typed angle. A turn that ends where it began leaves no record.
class InkRotation : public InkBasic
{
public:
    explicit InkRotation(InkItem *ink)
        : InkBasic(ink)
    {
    }

    bool selectRotation(double mouseX, double mouseY, int count, IInkManager *manager);
    void selectSpin(double rotation, IInkManager *manager);
    bool selectSpinCompleted();

    // Whether graphic turns: a line, or a shape of the rectangle family other than the circle.
    static bool turns(const GraphicBasic *graphic);
    // The square that graphic covers at any angle of a turn about its centre (ink units); its
    // painted area when it does not turn.
    static QRectF turningArea(const GraphicBasic *graphic);

private:
    // Turns the selected graphic to the overlay's rotation: false when it cannot turn.
    bool turnWithOverlay(IInkManager *manager, bool toAngle, double mouseX, double mouseY, int count);
    // Closes the turn of the graphic at row: true when a record was pushed.
    bool closeTurn(int row);

    int m_rotationRow = -1;
    int m_spinRow = -1;
};
