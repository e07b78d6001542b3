#pragma once

#include "classroom/central/session/ISessionActivity.h"
#include "classroom/central/activities/ActivityRunner.h"
#include "files/distribute/central/DistributeFile_VModel.h"
#include "classroom/central/activities/QuestionPicture.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class FileDistributeHelper;
class FtpHostWorker;
class BasicCommand;
class BasicIntCommand;
class CentralSeat_VModel;
class GeneralListModelBase;
class LogResponderActivity;
class MemberPart;
class ResponseOfResponder_VModel;
class SeatHostWorker;

// The teacher's side of the responder, a race to answer first: open it, write the question,
// activate it; the first three seats the link accepted are listed in rank order, the teacher
// grades them, and each round is recorded with one submit per listed seat. Each round holds
// activity kind 1 from its opening to its finish.
class ResponderModule : public QObject, public ISessionActivity
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    // What keeps a race from opening (another activity running): the greyed button's tool tip.
    Q_PROPERTY(QString heldBy READ heldBy NOTIFY heldByChanged)
    Q_PROPERTY(int round READ round NOTIFY roundChanged)
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(qlonglong activateTime READ activateTime NOTIFY activateTimeChanged)
    Q_PROPERTY(bool isRandom READ isRandom NOTIFY isRandomChanged)
    Q_PROPERTY(QVariant responderResponse READ responderResponse CONSTANT)
    Q_PROPERTY(QString picturePath READ picturePath NOTIFY picturePathChanged)
    Q_PROPERTY(DistributeFile_VModel *distributeFile READ distributeFile NOTIFY distributeFileChanged)
    Q_PROPERTY(int distributeCount READ distributeCount NOTIFY distributeCountChanged)
    Q_PROPERTY(int distributeCompletedCount READ distributeCompletedCount NOTIFY distributeCompletedCountChanged)
public:
    // Only this many responders are listed.
    static constexpr int ListedRanks = 3;

    ResponderModule(SeatHostWorker *seatHost, MemberPart *roster, QObject *parent = nullptr);
    ~ResponderModule() override;

    ActivityRunner &runner() { return m_runner; }

    bool started() const { return m_started; }
    QString heldBy() const;
    int round() const { return m_round; }
    QString content() const { return m_content; }
    qlonglong activateTime() const { return m_activateTime; }
    bool isRandom() const { return m_isRandom; }
    QVariant responderResponse() const;
    const QList<ResponseOfResponder_VModel *> &responses() const { return m_responses; }
    QString picturePath() const { return m_picture.path(); }
    DistributeFile_VModel *distributeFile() const { return m_picture.file(); }
    int distributeCount() const { return m_picture.count(); }
    int distributeCompletedCount() const { return m_picture.completedCount(); }
    // The driver that distributes a question's picture and the file host whose uploads wait while
    // it is multicast; neither owned. Without a driver pictures stay on the central.
    void setDistribution(FileDistributeHelper *driver, FtpHostWorker *files) { m_picture.setDistribution(driver, files); }

    Q_INVOKABLE void loadTemplate(qlonglong templateId);
    Q_INVOKABLE void start(const QString &imagePath);
    Q_INVOKABLE void start();
    Q_INVOKABLE void nextRound();
    Q_INVOKABLE void configContent(const QString &content);
    Q_INVOKABLE void activate(bool isRandom);
    Q_INVOKABLE void grade(int row, int column, bool flag);
    Q_INVOKABLE void stop();

    // The central tick: the rank notice (85) of an accepted first answer. The command stays the
    // caller's. true when it ranked the seat.
    bool onSeatRank(CentralSeat_VModel *seat, BasicIntCommand *notice);

    // In the class session: the rank notices above reach the module; the session's end stops the
    // round.
    void takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes) override;
    void sessionEnded() override { stop(); }

signals:
    void startedChanged();
    void heldByChanged();
    void roundChanged();
    void contentChanged();
    void activateTimeChanged();
    void isRandomChanged();
    void picturePathChanged();
    void distributeFileChanged();
    void distributeCountChanged();
    void distributeCompletedCountChanged();

private:
    bool linkStarted() const;
    bool isCurrent(const BasicCommand &command) const;
    void open(const QString &content, const QString &picture);
    void openRound();
    void finishRound();
    void sendContent();
    void clearResponses();

    ActivityRunner m_runner;
    QList<ResponseOfResponder_VModel *> m_responses;
    std::unique_ptr<GeneralListModelBase> m_model;
    bool m_started = false;
    int m_round = 0;
    QString m_content;
    qint64 m_activateTime = 0;
    bool m_isRandom = false;
    QuestionPicture m_picture;
    std::unique_ptr<LogResponderActivity> m_activityRecord;
};
