#pragma once

#include "core/PropertyMacro.h"

#include <QObject>

// The account record of a successful login or token login. The two times are decimal texts of
// millisecond values.
class AppLogin_Dto : public QObject
{
    Q_OBJECT
    KESTRANEL_PROPERTY(QString, number, setNumber)
    KESTRANEL_PROPERTY(QString, account, setAccount)
    KESTRANEL_PROPERTY(QString, email, setEmail)
    KESTRANEL_PROPERTY(QString, nickName, setNickName)
    KESTRANEL_PROPERTY(QString, loginTimeStr, setLoginTimeStr)
    KESTRANEL_PROPERTY(QString, createTimeStr, setCreateTimeStr)
public:
    explicit AppLogin_Dto(QObject *parent = nullptr) : QObject(parent) {}
};
