#pragma once

#include "classroom/seat/ISeatActivity.h"
#include "classroom/seat/PictureRoundModule.h"

#include <functional>
#include <memory>

class LogResponder;
class SeatLoginPart;

// The seat's side of a responder round: the question, the answer button (one, or the one live
// button among four when the central asks for a random one), the press (84), the seat's rank and
// the teacher's grade, and the seat's own responder record.
class ResponderResponseModule : public PictureRoundModule, public ISeatActivity
{
    Q_OBJECT
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(int checkIndex READ checkIndex NOTIFY checkIndexChanged)
    Q_PROPERTY(int checkCount READ checkCount NOTIFY checkCountChanged)
    Q_PROPERTY(bool checked READ checked NOTIFY checkedChanged)
    Q_PROPERTY(int rank READ rank NOTIFY rankChanged)
    Q_PROPERTY(int grade READ grade NOTIFY gradeChanged)
public:
    static constexpr int RandomButtons = 4;

    ResponderResponseModule(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver, SeatLoginPart *loginPart,
                            QObject *parent = nullptr);
    ~ResponderResponseModule() override;

    QString content() const { return m_content; }
    void setContent(const QString &text);
    int checkIndex() const { return m_checkIndex; }
    int checkCount() const { return m_checkCount; }
    bool checked() const { return m_checked; }
    int rank() const { return m_rank; }
    int grade() const { return m_grade; }
    LogResponder *responderRecord() const { return m_record.get(); }

    // Seconds since the epoch for the random button's seed; tests fix it.
    void setWallSeconds(std::function<qint64()> seconds) { m_wallSeconds = std::move(seconds); }
    // The live button among four for this time and seat.
    static int randomIndex(qint64 seconds, int row, int column);

    void onRoundOpened(quint32 number, quint32 recordNumber, quint32 round, quint32 pictureId);
    void onActivate(bool random);
    void onAnswerEcho(int value);
    void onRank(int value);
    void onGrade(int value);
    void Finish();

    // In the seat's session (ISeatActivity): the codes of its round (81 to 86), its end (70 with
    // kind 1) and the login's end.
    void takeRoutes(SeatAgentService &session) override;
    void tearDown() override { Finish(); }

    Q_INVOKABLE void responder();

signals:
    void contentChanged();
    void checkIndexChanged();
    void checkCountChanged();
    void checkedChanged();
    void rankChanged();
    void gradeChanged();

private:
    void setCheckIndex(int index);
    void setCheckCount(int count);
    void setChecked(bool checked);
    void setRank(int rank);
    void setGrade(int grade);

    SeatLoginPart *m_loginPart;
    std::function<qint64()> m_wallSeconds;
    QString m_content;
    int m_checkIndex = -1;
    int m_checkCount = 0;
    bool m_checked = false;
    int m_rank = 0;
    int m_grade = -1;
    std::unique_ptr<LogResponder> m_record;
};
