#pragma once

#include "board/graphics/GraphicCommonRectangle.h"

// A rectangle (graphicType 6) that can also be turned about its centre; the base of the square
// and the ellipse.
class GraphicRectangle : public GraphicCommonRectangle
{
public:
    GraphicRectangle();

    int kind() const override { return KindRectangle; }
    GraphicBasic *clone() const override;
    void dropEraseRedo() override;
    void clearHistory() override;
    void rotate(double angle) override;
    bool endRotate(bool dropIfUnchanged) override;
    void redoRotate(double angle) override;
    void undoRotate() override;

    double rotation() const override { return m_rotation; }

protected:
    explicit GraphicRectangle(GraphicTypes type);

    void turnSavedStates(const QTransform &turn) override;
    void copyRotationTo(GraphicRectangle *other) const;

private:
    void restoreRotation(const ShapeState &state);

    double m_rotation = 0;
    QList<ShapeState> m_rotateUndo;
    QList<ShapeState> m_rotateRedo;
};
