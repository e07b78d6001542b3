#pragma once

#include "classroom/seat/ISeatActivity.h"
#include <QObject>
#include <QString>

class SeatLinkWorker;

// The student's two requests to the teacher, a raised hand and a proposed new name for the seat,
// and the teacher's answers to them. Each new request takes the next number; an answer counts
// only for the latest request.
class ApplyModule : public QObject, public ISeatActivity
{
    Q_OBJECT
    Q_PROPERTY(bool handsUp READ handsUp WRITE setHandsUp NOTIFY handsUpChanged)
    Q_PROPERTY(int handsUpNumber READ handsUpNumber WRITE setHandsUpNumber NOTIFY handsUpNumberChanged)
    Q_PROPERTY(int handsUpResult READ handsUpResult WRITE setHandsUpResult NOTIFY handsUpResultChanged)
    Q_PROPERTY(bool applyName READ applyName WRITE setApplyName NOTIFY applyNameChanged)
    Q_PROPERTY(bool applyNameEdit READ applyNameEdit WRITE setApplyNameEdit NOTIFY applyNameEditChanged)
    Q_PROPERTY(int applyNameNumber READ applyNameNumber WRITE setApplyNameNumber NOTIFY applyNameNumberChanged)
    Q_PROPERTY(QString applyNameContent READ applyNameContent WRITE setApplyNameContent NOTIFY applyNameContentChanged)
    Q_PROPERTY(int applyNameResult READ applyNameResult WRITE setApplyNameResult NOTIFY applyNameResultChanged)
public:
    enum HandsUpResult { HandWaiting = 0, HandWithdrawn = 1, HandPutDown = 2, HandDropped = 3 };
    enum NameResult { NameWaiting = 0, NameWithdrawn = 1, NameIgnored = 2, NameAccepted = 3, NameDropped = 4 };

    explicit ApplyModule(SeatLinkWorker *linkWorker, QObject *parent = nullptr);

    bool handsUp() const { return m_handsUp; }
    void setHandsUp(bool v);
    int handsUpNumber() const { return m_handsUpNumber; }
    void setHandsUpNumber(int v);
    int handsUpResult() const { return m_handsUpResult; }
    void setHandsUpResult(int v);
    bool applyName() const { return m_applyName; }
    void setApplyName(bool v);
    bool applyNameEdit() const { return m_applyNameEdit; }
    void setApplyNameEdit(bool v);
    int applyNameNumber() const { return m_applyNameNumber; }
    void setApplyNameNumber(int v);
    QString applyNameContent() const { return m_applyNameContent; }
    void setApplyNameContent(const QString &v);
    int applyNameResult() const { return m_applyNameResult; }
    void setApplyNameResult(int v);

    // The student's side (the home page).
    void handsup();
    void nameApply();
    void nameCancel();

    // The teacher's answers and the end of the link (the dispatch tick).
    void onHandsDown(quint32 number);
    void onNameAnswer(quint32 number, bool accepted);
    void onLinkEnded();

    // In the seat's session (ISeatActivity): the teacher's answers (32, 34, 35) and the login's
    // end.
    void takeRoutes(SeatAgentService &session) override;
    void tearDown() override { onLinkEnded(); }

signals:
    void handsUpChanged();
    void handsUpNumberChanged();
    void handsUpResultChanged();
    void applyNameChanged();
    void applyNameEditChanged();
    void applyNameNumberChanged();
    void applyNameContentChanged();
    void applyNameResultChanged();

private:
    bool send(quint32 code, int number, const QString *text = nullptr);

    SeatLinkWorker *m_linkWorker;
    bool m_handsUp = false;
    int m_handsUpNumber = 0;
    int m_handsUpResult = HandWaiting;
    bool m_applyName = false;
    bool m_applyNameEdit = false;
    int m_applyNameNumber = 0;
    QString m_applyNameContent;
    int m_applyNameResult = NameWaiting;
};
