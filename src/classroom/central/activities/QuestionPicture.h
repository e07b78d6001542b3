#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class CentralSeat_VModel;
class DistributeFile_VModel;
class FileDistributeHelper;
class FtpHostWorker;

// The picture of a question of the vote, responder or true/false activity, distributed to the
// seats with each round: opened and hashed when attached, handed to the distribution driver when a
// round opens (the seats' uploads are held back while it is multicast), moved on to compensation
// when the question starts, and ended with the round. Without a driver the picture is only kept
// for the teacher's view. GUI thread.
//
// A question module sets the teacher's picture with setPath() and lets it go with clear(); path()
// is what its page shows and fileName() what its record keeps.
class QuestionPicture : public QObject
{
    Q_OBJECT
public:
    explicit QuestionPicture(QObject *parent = nullptr);
    ~QuestionPicture() override;

    // Neither is owned; null leaves the picture undistributed or the uploads untouched.
    void setDistribution(FileDistributeHelper *driver, FtpHostWorker *files);

    DistributeFile_VModel *file() const { return m_file.get(); }
    QString path() const { return m_path; }
    // The file name of path(), empty without a picture.
    QString fileName() const;
    // The identity the round's commands carry, 0 without a picture.
    uint identity() const;
    int count() const { return m_count; }
    int completedCount() const { return m_completedCount; }

    // Opens and hashes the picture and gives it an identity; false (no picture) when it cannot be
    // read. The driver's round will not end by itself: the activity ends it.
    bool attach(const QString &path, int seatCount);
    // A round opened: the picture goes to these seats under the activity number.
    void openRound(const QList<CentralSeat_VModel *> &seats, uint activityNumber);
    // The question starts: no more multicast; the seats may upload again.
    void finishIssue(const QList<CentralSeat_VModel *> &seats);
    void finishRound();
    void drop();

    // The teacher's picture: when path names a readable file the question shows it and attaches
    // it as above; anything else leaves the question as it was.
    void setPath(const QString &path, int seatCount);
    // The question shows no picture any more, and it is no longer distributed.
    void clear();

signals:
    void pathChanged();
    void fileChanged();
    void countChanged();
    void completedCountChanged();

private slots:
    void onCompletedCountChanged(int count);

private:
    FileDistributeHelper *m_driver = nullptr;
    FtpHostWorker *m_files = nullptr;
    QString m_path;
    std::unique_ptr<DistributeFile_VModel> m_file;
    bool m_roundOpen = false;
    int m_count = 0;
    int m_completedCount = 0;
};
