#pragma once

#include "classroom/central/session/ISessionActivity.h"
#include "classroom/central/activities/ActivityRunner.h"
#include "classroom/central/activities/CountdownRound.h"
#include "files/distribute/central/DistributeFile_VModel.h"
#include "classroom/central/activities/QuestionPicture.h"

#include <QObject>
#include <QString>

#include <memory>

class FileDistributeHelper;
class FtpHostWorker;
class ActivityClock;
class BasicCommand;
class BasicIntCommand;
class CentralSeat_VModel;
class LogTrueOrFalseActivity;
class MemberPart;
class SeatHostWorker;

// The teacher's side of a true/false question: the same rounds, states, countdown, collecting
// window and delayed publication as the vote, with a statement in place of the options and one
// right answer (-1 none, 0 false, 1 true). Each round holds activity kind 3.
class TrueOrFalseModule : public QObject, public ISessionActivity
{
    Q_OBJECT
    Q_PROPERTY(bool inited READ inited NOTIFY initedChanged)
    // What keeps a question from opening (another activity running): the greyed button's tool tip.
    Q_PROPERTY(QString heldBy READ heldBy NOTIFY heldByChanged)
    Q_PROPERTY(int round READ round NOTIFY roundChanged)
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(int configMinutes READ configMinutes NOTIFY configMinutesChanged)
    Q_PROPERTY(int configSeconds READ configSeconds NOTIFY configSecondsChanged)
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool timeOfAutoCollect READ timeOfAutoCollect NOTIFY timeOfAutoCollectChanged)
    Q_PROPERTY(int timeOfRemain READ timeOfRemain NOTIFY timeOfRemainChanged)
    Q_PROPERTY(int timeOfConsume READ timeOfConsume NOTIFY timeOfConsumeChanged)
    Q_PROPERTY(int resultTrueCount READ resultTrueCount NOTIFY resultTrueCountChanged)
    Q_PROPERTY(int resultFalseCount READ resultFalseCount NOTIFY resultFalseCountChanged)
    Q_PROPERTY(int resultSelected READ resultSelected NOTIFY resultSelectedChanged)
    Q_PROPERTY(int resultOfAnswer READ resultOfAnswer NOTIFY resultOfAnswerChanged)
    Q_PROPERTY(int resultMaxCount READ resultMaxCount NOTIFY resultMaxCountChanged)
    Q_PROPERTY(QString picturePath READ picturePath NOTIFY picturePathChanged)
    Q_PROPERTY(DistributeFile_VModel *distributeFile READ distributeFile NOTIFY distributeFileChanged)
    Q_PROPERTY(int distributeCount READ distributeCount NOTIFY distributeCountChanged)
    Q_PROPERTY(int distributeCompletedCount READ distributeCompletedCount NOTIFY distributeCompletedCountChanged)
public:
    enum State {
        Configuring = CountdownRound::Configuring,
        Answering = CountdownRound::Answering,
        Collecting = CountdownRound::Collecting,
        Ended = CountdownRound::Ended
    };

    // clock null: the program's clock and QTimers.
    TrueOrFalseModule(SeatHostWorker *seatHost, MemberPart *roster, ActivityClock *clock = nullptr,
                      QObject *parent = nullptr);
    ~TrueOrFalseModule() override;

    ActivityRunner &runner() { return m_runner; }

    bool inited() const { return m_inited; }
    QString heldBy() const;
    int round() const { return m_round; }
    QString content() const { return m_content; }
    int configMinutes() const { return m_countdown.minutes(); }
    int configSeconds() const { return m_countdown.seconds(); }
    int state() const { return m_countdown.state(); }
    bool timeOfAutoCollect() const { return m_countdown.autoCollect(); }
    int timeOfRemain() const { return m_countdown.timeOfRemain(); }
    int timeOfConsume() const { return m_countdown.timeOfConsume(); }
    int resultTrueCount() const { return m_resultTrueCount; }
    int resultFalseCount() const { return m_resultFalseCount; }
    int resultSelected() const { return m_resultSelected; }
    int resultOfAnswer() const { return m_resultOfAnswer; }
    int resultMaxCount() const { return m_resultMaxCount; }
    QString picturePath() const { return m_picture.path(); }
    DistributeFile_VModel *distributeFile() const { return m_picture.file(); }
    int distributeCount() const { return m_picture.count(); }
    int distributeCompletedCount() const { return m_picture.completedCount(); }
    // The driver that distributes a question's picture and the file host whose uploads wait while
    // it is multicast; neither owned. Without a driver pictures stay on the central.
    void setDistribution(FileDistributeHelper *driver, FtpHostWorker *files) { m_picture.setDistribution(driver, files); }
    qint64 activateTime() const { return m_activateTime; }
    int limitSeconds() const { return m_countdown.limitSeconds(); }

    Q_INVOKABLE void loadTemplate(qlonglong templateId);
    Q_INVOKABLE void init(const QString &imagePath);
    Q_INVOKABLE void init();
    Q_INVOKABLE void nextRound();
    Q_INVOKABLE void changeContent(const QString &content);
    Q_INVOKABLE void changeMinutes(int minutes);
    Q_INVOKABLE void changeSeconds(int seconds);
    Q_INVOKABLE void changeAutoCollect(bool autoCollect);
    Q_INVOKABLE void changeResultRight(int result);
    Q_INVOKABLE void changeResultSelected(int result);
    Q_INVOKABLE void begin();
    Q_INVOKABLE void collect();
    Q_INVOKABLE void end();
    Q_INVOKABLE void release();

    // The central tick: a seat's answer (114, value 0 false, 1 true) and its rank notice (115).
    // The command stays the caller's. true when it changed the seat's answer.
    bool onSeatAnswer(CentralSeat_VModel *seat, BasicIntCommand *answer);
    bool onSeatRank(CentralSeat_VModel *seat, BasicIntCommand *notice);
    void tick();

    // In the class session: the answers and rank notices above reach the module, each tick ends,
    // and the session's end releases the round.
    void takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes) override;
    void sessionTick() override { tick(); }
    bool needsTicks() const override { return m_countdown.holdsLink(); }
    void sessionEnded() override { release(); }

signals:
    void initedChanged();
    void heldByChanged();
    void roundChanged();
    void contentChanged();
    void configMinutesChanged();
    void configSecondsChanged();
    void stateChanged();
    void timeOfAutoCollectChanged();
    void timeOfRemainChanged();
    void timeOfConsumeChanged();
    void resultTrueCountChanged();
    void resultFalseCountChanged();
    void resultSelectedChanged();
    void resultOfAnswerChanged();
    void resultMaxCountChanged();
    void picturePathChanged();
    void distributeFileChanged();
    void distributeCountChanged();
    void distributeCompletedCountChanged();

private:
    bool mayOpen() const;
    bool linkStarted() const;
    bool isCurrent(const BasicCommand &command) const;
    void openFirstSteps();
    void openRound();
    void finishRound();
    void sendContent();
    void publishAnswer();

    ActivityRunner m_runner;
    QuestionPicture m_picture;
    CountdownRound m_countdown;
    bool m_inited = false;
    int m_round = 0;
    QString m_content;
    int m_resultTrueCount = 0;
    int m_resultFalseCount = 0;
    int m_resultOfAnswer = -1;
    int m_resultSelected = -1;
    int m_resultMaxCount = 0;
    qint64 m_activateTime = 0;
    std::unique_ptr<LogTrueOrFalseActivity> m_activityRecord;
};
