#pragma once

#include "board/graphics/ReflectModel.h"

// What a graphic is; the ink layer builds the graphic class from it.
enum GraphicTypes : int {
    GraphicTypeNone = 0, // no graphic; at the ink manager: selection mode
    GraphicTypePen = 1,
    GraphicTypeLine = 2,
    GraphicTypeArrow = 3,
    GraphicTypeRectangle = 6,
    GraphicTypeSquare = 7,
    GraphicTypeEllipse = 8,
    GraphicTypeRound = 9,
    GraphicTypeMosaic = 10,
};

// The base of every whiteboard graphic: its type and bounding box, published as fields 0 to 4
// (the roles of the ink layer's list model).
class GraphicReflectModel : public ReflectModel
{
public:
    enum Fields { GraphicTypeField = 0, BoundXField, BoundYField, BoundWidthField, BoundHeightField };

    GraphicReflectModel();
    ~GraphicReflectModel() override = default;

    bool setValue(int number, const QVariant &value) override;
    QVariant value(int number) const override;
    bool setKeyValue(Key key, const QVariant &value) override;
    QVariant keyValue(Key key) const override;
    void registerFields(bool withKeys) override;

    // Published under these names; plain fields so that their names are the role names.
    GraphicTypes graphicType = GraphicTypeNone;
    double boundX = 0;
    double boundY = 0;
    double boundWidth = 0;
    double boundHeight = 0;

private:
    static QVariant readGraphicField(const Field &field);
    static bool writeGraphicField(const Field &field, const QVariant &value);
};
