#pragma once

#include "classroom/central/session/ISessionActivity.h"
#include "classroom/central/activities/ActivityRunner.h"
#include "classroom/central/activities/CountdownRound.h"
#include "files/distribute/central/DistributeFile_VModel.h"
#include "classroom/central/activities/QuestionPicture.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

class FileDistributeHelper;
class FtpHostWorker;
class ActivityClock;
class BasicCommand;
class BasicIntCommand;
class CentralSeat_VModel;
class LogVoteActivity;
class MemberPart;
class SeatHostWorker;
class VoteAnswerCommand;
class VoteOption_VModel;

// The teacher's side of a vote: configure the question, open a round on every seat, collect
// (ending 2 s later, or as soon as every online seat answered), end, mark the right options
// (published 200 ms after the last change), and record each round with its options and submits.
// Each round holds activity kind 2 on the control link from its opening to its finish.
class VoteModule : public QObject, public ISessionActivity
{
    Q_OBJECT
    Q_PROPERTY(bool inited READ inited NOTIFY initedChanged)
    // What keeps a vote from opening (another activity running): the greyed button's tool tip.
    Q_PROPERTY(QString heldBy READ heldBy NOTIFY heldByChanged)
    Q_PROPERTY(int round READ round NOTIFY roundChanged)
    Q_PROPERTY(bool configDisplayed READ configDisplayed NOTIFY configDisplayedChanged)
    Q_PROPERTY(bool configCompleted READ configCompleted NOTIFY configCompletedChanged)
    Q_PROPERTY(QString configTopic READ configTopic NOTIFY configTopicChanged)
    Q_PROPERTY(int configOptionCount READ configOptionCount NOTIFY configOptionCountChanged)
    Q_PROPERTY(QVariantList configOptions READ configOptions NOTIFY configOptionsChanged)
    Q_PROPERTY(bool configMultiChoice READ configMultiChoice NOTIFY configMultiChoiceChanged)
    Q_PROPERTY(int configMinChoiceIndex READ configMinChoiceIndex NOTIFY configMinChoiceIndexChanged)
    Q_PROPERTY(int configMinChoiceCount READ configMinChoiceCount NOTIFY configMinChoiceCountChanged)
    Q_PROPERTY(int configMaxChoiceIndex READ configMaxChoiceIndex NOTIFY configMaxChoiceIndexChanged)
    Q_PROPERTY(int configMaxChoiceCount READ configMaxChoiceCount NOTIFY configMaxChoiceCountChanged)
    Q_PROPERTY(int configMinutes READ configMinutes NOTIFY configMinutesChanged)
    Q_PROPERTY(int configSeconds READ configSeconds NOTIFY configSecondsChanged)
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool timeOfAutoCollect READ timeOfAutoCollect NOTIFY timeOfAutoCollectChanged)
    Q_PROPERTY(int timeOfRemain READ timeOfRemain NOTIFY timeOfRemainChanged)
    Q_PROPERTY(int timeOfConsume READ timeOfConsume NOTIFY timeOfConsumeChanged)
    Q_PROPERTY(QVariantList resultOptions READ resultOptions NOTIFY resultOptionsChanged)
    Q_PROPERTY(int resultMaxCount READ resultMaxCount NOTIFY resultMaxCountChanged)
    Q_PROPERTY(QString picturePath READ picturePath NOTIFY picturePathChanged)
    Q_PROPERTY(DistributeFile_VModel *distributeFile READ distributeFile NOTIFY distributeFileChanged)
    Q_PROPERTY(int distributeCount READ distributeCount NOTIFY distributeCountChanged)
    Q_PROPERTY(int distributeCompletedCount READ distributeCompletedCount NOTIFY distributeCompletedCountChanged)
public:
    enum State {
        Configuring = CountdownRound::Configuring,
        Voting = CountdownRound::Answering,
        Collecting = CountdownRound::Collecting,
        Ended = CountdownRound::Ended
    };

    // clock null: the program's clock and QTimers.
    VoteModule(SeatHostWorker *seatHost, MemberPart *roster, ActivityClock *clock = nullptr,
               QObject *parent = nullptr);
    ~VoteModule() override;

    ActivityRunner &runner() { return m_runner; }

    bool inited() const { return m_inited; }
    QString heldBy() const;
    int round() const { return m_round; }
    bool configDisplayed() const { return m_configDisplayed; }
    bool configCompleted() const { return m_configCompleted; }
    QString configTopic() const { return m_configTopic; }
    int configOptionCount() const { return m_configOptionCount; }
    QVariantList configOptions() const;
    const QList<VoteOption_VModel *> &configOptionList() const { return m_configOptions; }
    bool configMultiChoice() const { return m_configMultiChoice; }
    int configMinChoiceIndex() const { return m_configMinChoiceIndex; }
    int configMinChoiceCount() const { return m_configMinChoiceCount; }
    int configMaxChoiceIndex() const { return m_configMaxChoiceIndex; }
    int configMaxChoiceCount() const { return m_configMaxChoiceCount; }
    int configMinutes() const { return m_countdown.minutes(); }
    int configSeconds() const { return m_countdown.seconds(); }
    int state() const { return m_countdown.state(); }
    bool timeOfAutoCollect() const { return m_countdown.autoCollect(); }
    int timeOfRemain() const { return m_countdown.timeOfRemain(); }
    int timeOfConsume() const { return m_countdown.timeOfConsume(); }
    QVariantList resultOptions() const;
    const QList<VoteOption_VModel *> &resultOptionList() const { return m_resultOptions; }
    int resultMaxCount() const { return m_resultMaxCount; }
    QString picturePath() const { return m_picture.path(); }
    DistributeFile_VModel *distributeFile() const { return m_picture.file(); }
    int distributeCount() const { return m_picture.count(); }
    int distributeCompletedCount() const { return m_picture.completedCount(); }
    // The driver that distributes a question's picture and the file host whose uploads wait while
    // it is multicast; neither owned. Without a driver pictures stay on the central.
    void setDistribution(FileDistributeHelper *driver, FtpHostWorker *files) { m_picture.setDistribution(driver, files); }
    qint64 activateTime() const { return m_activateTime; }

    // The answer limits as sent and stored: 1 and 1 with single choice.
    int minAnswerCount() const;
    int maxAnswerCount() const;
    int limitSeconds() const { return m_countdown.limitSeconds(); }

    Q_INVOKABLE void loadTemplate(qlonglong templateId);
    Q_INVOKABLE void init(const QString &imagePath);
    Q_INVOKABLE void init();
    Q_INVOKABLE void nextRound();
    Q_INVOKABLE void changeOptionCount(int count);
    Q_INVOKABLE void changeTopic(const QString &topic);
    Q_INVOKABLE void changeMultiChoice(bool flag);
    Q_INVOKABLE void changeMinChoice(int index);
    Q_INVOKABLE void changeMaxChoice(int index);
    Q_INVOKABLE void changeMinutes(int minutes);
    Q_INVOKABLE void changeSeconds(int seconds);
    Q_INVOKABLE void changeConfigDisplay(bool flag);
    Q_INVOKABLE void changeConfig(bool edit);
    Q_INVOKABLE void changeAutoCollect(bool autoCollect);
    Q_INVOKABLE void changeResultRight(int index, bool flag);
    Q_INVOKABLE void begin();
    Q_INVOKABLE void collect();
    Q_INVOKABLE void end();
    Q_INVOKABLE void release();

    // The central tick: a seat's answer (94) and its rank notice (95). The command stays the
    // caller's. true when it changed the seat's answer.
    bool onSeatAnswer(CentralSeat_VModel *seat, VoteAnswerCommand *answer);
    bool onSeatRank(CentralSeat_VModel *seat, BasicIntCommand *notice);
    // End of every central tick: a collecting round ends once every online seat answered.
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
    void configDisplayedChanged();
    void configCompletedChanged();
    void configTopicChanged();
    void configOptionCountChanged();
    void configOptionsChanged();
    void configMultiChoiceChanged();
    void configMinChoiceIndexChanged();
    void configMinChoiceCountChanged();
    void configMaxChoiceIndexChanged();
    void configMaxChoiceCountChanged();
    void configMinutesChanged();
    void configSecondsChanged();
    void stateChanged();
    void timeOfRemainChanged();
    void timeOfAutoCollectChanged();
    void timeOfConsumeChanged();
    void resultOptionsChanged();
    void resultMaxCountChanged();
    void picturePathChanged();
    void distributeFileChanged();
    void distributeCountChanged();
    void distributeCompletedCountChanged();

private:
    bool mayOpen() const;
    bool linkStarted() const;
    void openFirstSteps();
    void setConfigDisplayed(bool flag);
    void recreateConfigOptions(int count);
    void clearConfigOptions();
    void clearResultOptions();
    void recountChoices();
    void openRound();
    void finishRound();
    void sendContent();
    // Sends the right options as they are marked.
    void publishRight();
    // The command belongs to the round that runs now (a vote, with its activity number).
    bool isCurrent(const BasicCommand &command) const;

    ActivityRunner m_runner;
    QuestionPicture m_picture;
    CountdownRound m_countdown;
    bool m_inited = false;
    int m_round = 0;
    bool m_configDisplayed = false;
    bool m_configCompleted = false;
    QString m_configTopic;
    int m_configOptionCount = 0;
    QList<VoteOption_VModel *> m_configOptions;
    bool m_configMultiChoice = false;
    int m_configMinChoiceIndex = 0;
    int m_configMinChoiceCount = 0;
    int m_configMaxChoiceIndex = 0;
    int m_configMaxChoiceCount = 0;
    qint64 m_activateTime = 0;
    QList<VoteOption_VModel *> m_resultOptions;
    bool m_begun = false;
    int m_resultMaxCount = 0;
    std::unique_ptr<LogVoteActivity> m_activityRecord;
};
