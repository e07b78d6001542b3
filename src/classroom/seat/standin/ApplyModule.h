#pragma once

#include <QObject>

// Stand-in for the hands-up and name-change requests: their properties only.
class ApplyModule : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool handsUp READ handsUp WRITE setHandsUp NOTIFY handsUpChanged)
    Q_PROPERTY(int handsUpResult READ handsUpResult WRITE setHandsUpResult NOTIFY handsUpResultChanged)
    Q_PROPERTY(int handsUpNumber READ handsUpNumber WRITE setHandsUpNumber NOTIFY handsUpNumberChanged)
    Q_PROPERTY(bool applyName READ applyName WRITE setApplyName NOTIFY applyNameChanged)
    Q_PROPERTY(int applyNameResult READ applyNameResult WRITE setApplyNameResult NOTIFY applyNameResultChanged)
    Q_PROPERTY(int applyNameNumber READ applyNameNumber WRITE setApplyNameNumber NOTIFY applyNameNumberChanged)
public:
    using QObject::QObject;
    bool handsUp() const { return m_handsUp; }
    void setHandsUp(bool v) { m_handsUp = v; emit handsUpChanged(); }
    int handsUpResult() const { return m_handsUpResult; }
    void setHandsUpResult(int v) { m_handsUpResult = v; emit handsUpResultChanged(); }
    int handsUpNumber() const { return m_handsUpNumber; }
    void setHandsUpNumber(int v) { m_handsUpNumber = v; emit handsUpNumberChanged(); }
    bool applyName() const { return m_applyName; }
    void setApplyName(bool v) { m_applyName = v; emit applyNameChanged(); }
    int applyNameResult() const { return m_applyNameResult; }
    void setApplyNameResult(int v) { m_applyNameResult = v; emit applyNameResultChanged(); }
    int applyNameNumber() const { return m_applyNameNumber; }
    void setApplyNameNumber(int v) { m_applyNameNumber = v; emit applyNameNumberChanged(); }
signals:
    void handsUpChanged();
    void handsUpResultChanged();
    void handsUpNumberChanged();
    void applyNameChanged();
    void applyNameResultChanged();
    void applyNameNumberChanged();

private:
    bool m_handsUp = false;
    int m_handsUpResult = 0;
    int m_handsUpNumber = 0;
    bool m_applyName = false;
    int m_applyNameResult = 0;
    int m_applyNameNumber = 0;
};
