#pragma once

#include <QString>

// Told when the user edits one of the pen's three user colours (customIndex 1 to 3); the page
// that embeds the ink writes it to its settings group.
class IPenObserver
{
public:
    virtual ~IPenObserver() = default;
    virtual void penColorEdited(QString color, int customIndex) = 0;
};
