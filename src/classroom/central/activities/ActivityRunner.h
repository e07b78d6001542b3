#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class BaseDBModel;
class BasicCommand;
class CentralSeat_VModel;
class LogGlobal;
class LogItem;
class MemberPart;
class Notice_Floating;
class SeatHostWorker;
class TemplateItem;

// What the central activity controllers share: the road of a command to every seat of the
// roster, the round's history entry with its activity record (written when the round opens and
// completed, with its option and submit rows, in one checked transaction when it finishes), the
// host clock, and the stored templates with their pictures.
class ActivityRunner
{
public:
    ActivityRunner(SeatHostWorker *seatHost, MemberPart *roster);
    ~ActivityRunner();

    // The session writer and host clock (the process's by default), the database the templates
    // are read from (the process's store by default), the folders of template pictures and of
    // the pictures of running activities, and where the teacher is told that a history write
    // failed (nowhere by default).
    void setLog(LogGlobal *log) { m_log = log; }
    LogGlobal *log() const { return m_log; }
    void setTemplateDatabase(const QSqlDatabase &db);
    void setPictureFolders(const QString &templatesDir, const QString &picturesDir);
    void setNotice(Notice_Floating *notice) { m_notice = notice; }

    SeatHostWorker *seatHost() const { return m_seatHost; }
    MemberPart *roster() const { return m_roster; }
    QList<CentralSeat_VModel *> seats() const;
    int seatCount() const;
    qint64 hostClock() const;
    // The session's current entry number, before a round's own entry is written.
    int entryNumber() const;

    // Builds one command per seat, stamps it with the running activity number (or `number` when
    // it is not negative), encodes it and posts it through the box `box` picks for that seat.
    // A command that cannot be encoded is dropped.
    enum class Box { Vorelind, SignIn, State };
    void postToAll(const std::function<BasicCommand *()> &make, Box box = Box::Vorelind, qint64 number = -1);

    // Writes the round's entry with `activity` as its first detail row in one transaction; the
    // activity row takes the entry's identity, batch and number. On failure the teacher is told
    // and the round runs without a record (false).
    bool openRecord(int logType, const QString &fileName, BaseDBModel *activity);
    bool hasRecord() const { return m_entry != nullptr; }
    int recordNumber() const;
    // Inserts the rows and updates the activity record in one transaction, then forgets the
    // entry. Nothing is written without an open record. On failure everything is rolled back
    // and the teacher is told (false).
    bool finishRecord(const QList<BaseDBModel *> &inserts, BaseDBModel *activity);

    // The stored template with that id; false (and an empty record) when there is none.
    bool readTemplate(qlonglong templateId, TemplateItem &item);
    QSqlDatabase templateDatabase() const;
    // A fresh copy of the template's picture in the activity-pictures folder; empty when the
    // template has none, its file lies outside the template folder, or the copy failed.
    QString copyTemplatePicture(const QString &imageName);

    void tellFailure(const QString &text);

private:
    SeatHostWorker *m_seatHost;
    MemberPart *m_roster;
    LogGlobal *m_log;
    Notice_Floating *m_notice = nullptr;
    std::unique_ptr<LogItem> m_entry;
    QSqlDatabase m_templateDb;
    bool m_templateDbSet = false;
    QString m_templatesDir;
    QString m_picturesDir;
};
