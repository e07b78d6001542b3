#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>

class ActivityClock;
class ActivityRunner;
class ActivityTimer;
class BasicCommand;
class CentralSeat_VModel;
class QuestionPicture;

// The teacher's side of a question round with an answer time, as the vote and the true/false
// question run it: configured (state 0), answered while the countdown runs (1), collected (2),
// ended (3). The time left counts on the activity clock from the start; at 0 the round collects
// (with auto-collect) or ends. A collecting round ends two seconds later, or at the first tick at
// which every online seat has a rank. Once ended, the right answer goes out 200 ms after its last
// change. From open() to finish() the round holds its activity kind on the link, and the
// question's picture follows it. The module keeps the question, the answers and the record.
class CountdownRound : public QObject
{
    Q_OBJECT
public:
    static constexpr int TickMs = 200;
    static constexpr int AnswerDelayMs = 200;
    static constexpr int CollectWindowMs = 2000;
    enum State { Configuring = 0, Answering = 1, Collecting = 2, Ended = 3 };

    // What tells one kind of question round from another on the wire.
    struct Commands
    {
        int kind = 0;        // the activity kind held on the link
        quint32 open = 0;    // a round opens on every seat (entry, picture and round number)
        quint32 collect = 0;
        quint32 end = 0;
    };
    // The rank a seat's answer took in this round, negative before it answered.
    using RankOf = std::function<int(const CentralSeat_VModel *)>;

    // publish sends the right answer as it stands. Runner, clock and picture are not owned.
    CountdownRound(ActivityRunner *runner, ActivityClock *clock, QuestionPicture *picture,
                   const Commands &commands, RankOf rankOf, std::function<void()> publish,
                   QObject *parent = nullptr);
    ~CountdownRound() override;

    int state() const { return m_state; }
    int minutes() const { return m_minutes; }
    int seconds() const { return m_seconds; }
    int limitSeconds() const { return m_minutes * 60 + m_seconds; }
    bool autoCollect() const { return m_autoCollect; }
    int timeOfRemain() const { return m_timeOfRemain; }
    // Seconds the round took, -1 until it ended.
    int timeOfConsume() const { return m_timeOfConsume; }
    // The teacher or the countdown collected this round's answers.
    bool collected() const { return m_collectedAtMs != 0; }
    // The session's link runs.
    bool linkStarted() const;
    // The link runs and holds no activity kind: a round may open.
    bool linkFree() const;
    // The command belongs to the round the link holds now (this kind, its activity number).
    bool isCurrent(const BasicCommand &command) const;

    // The answer time of a new question; changeMinutes/changeSeconds only while configuring.
    void setLimit(int minutes, int seconds);
    void changeMinutes(int minutes);
    void changeSeconds(int seconds);
    void changeAutoCollect(bool autoCollect);
    // Back to configuring, for the next question or round.
    void configure();

    // Takes the activity kind on the link and opens round `round` on every seat; the picture goes
    // out with it.
    void open(int round);
    // Starts the countdown and tells every seat with the command makeBegin builds; the picture is
    // no longer multicast. Only while configuring.
    void begin(const std::function<BasicCommand *()> &makeBegin);
    // The answers are collected now (while answering) or the round ends (answering or
    // collecting). Both need the link running.
    void collect();
    void end();
    // The central's tick: a collecting round ends once every online seat answered.
    void tick();
    // From open() to finish(): the round holds its kind on the link and needs the central's tick.
    bool holdsLink() const;
    // The right answer changed: it goes out once it has not changed for 200 ms.
    void schedulePublication();
    // Sends a pending publication now (before the round moves on).
    void flushPublication();
    // Stops the round's timers, gives the activity kind back and tells every seat; the picture's
    // round ends.
    void finish();

signals:
    void stateChanged();
    void minutesChanged();
    void secondsChanged();
    void autoCollectChanged();
    void timeOfRemainChanged();
    void timeOfConsumeChanged();

private slots:
    void onTick();
    void onPublicationDue();

private:
    // A command of the code alone, to every seat.
    void postToAll(quint32 code);
    void setState(int state);
    void setTimeOfRemain(int seconds);
    void setTimeOfConsume(int seconds);
    qint64 roundClock() const;

    ActivityRunner *m_runner;
    ActivityClock *m_clock;
    QuestionPicture *m_picture;
    const Commands m_commands;
    const RankOf m_rankOf;
    const std::function<void()> m_publish;
    ActivityTimer *m_tickTimer;
    ActivityTimer *m_publicationTimer;
    int m_state = Configuring;
    int m_minutes = 0;
    int m_seconds = 0;
    bool m_autoCollect = false;
    int m_timeOfRemain = 0;
    int m_timeOfConsume = -1;
    qint64 m_roundStart = 0;
    // Round clock of the collect, 0 when not collected (a collect at 0 is kept as 1).
    qint64 m_collectedAtMs = 0;
    bool m_publicationPending = false;
};
