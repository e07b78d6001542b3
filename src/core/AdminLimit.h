#pragma once

#include <QObject>

// Maximum length of the account field of the personal-centre login.
class AdminLimit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int accountLength READ accountLength CONSTANT)
public:
    explicit AdminLimit(QObject *parent = nullptr) : QObject(parent) {}
    int accountLength() const { return 50; }
};
