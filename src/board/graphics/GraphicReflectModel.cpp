#include "board/graphics/GraphicReflectModel.h"

GraphicReflectModel::GraphicReflectModel()
{
    // Runs this class's registration, also for subclasses, as the fields are this class's.
    GraphicReflectModel::registerFields(true);
}

void GraphicReflectModel::registerFields(bool withKeys)
{
    REFLECT_FIELD(GraphicTypeField, this->graphicType, withKeys);
    REFLECT_FIELD(BoundXField, this->boundX, withKeys);
    REFLECT_FIELD(BoundYField, this->boundY, withKeys);
    REFLECT_FIELD(BoundWidthField, this->boundWidth, withKeys);
    REFLECT_FIELD(BoundHeightField, this->boundHeight, withKeys);
}

QVariant GraphicReflectModel::readGraphicField(const Field &field)
{
    QVariant v = readField(field);
    if (!v.isValid() && field.isValid() && *field.type == typeid(GraphicTypes))
        v = QVariant(int(*static_cast<GraphicTypes *>(field.place)));
    return v;
}

bool GraphicReflectModel::writeGraphicField(const Field &field, const QVariant &value)
{
    if (field.isValid() && *field.type == typeid(GraphicTypes)) {
        *static_cast<GraphicTypes *>(field.place) = static_cast<GraphicTypes>(value.toInt());
        return true;
    }
    return writeField(field, value);
}

bool GraphicReflectModel::setValue(int number, const QVariant &value)
{
    return writeGraphicField(fieldAt(number), value);
}

QVariant GraphicReflectModel::value(int number) const
{
    return readGraphicField(fieldAt(number));
}

bool GraphicReflectModel::setKeyValue(Key key, const QVariant &value)
{
    return writeGraphicField(fieldAtKey(key), value);
}

QVariant GraphicReflectModel::keyValue(Key key) const
{
    return readGraphicField(fieldAtKey(key));
}
