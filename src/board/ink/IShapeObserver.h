#pragma once

#include <QString>

// Told when the user edits one of the colour bar's user border or fill colours (customIndex 1
// to 3).
class IShapeObserver
{
public:
    virtual ~IShapeObserver() = default;
    virtual void borderColorEdited(QString color, int customIndex) = 0;
    virtual void fillColorEdited(QString color, int customIndex) = 0;
};
