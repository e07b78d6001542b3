#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class AnnouncementHelper;
class GeneralListModelBase;
#include "core/MenuArgPart.h"
class Record_PageItem;

// The records page: the history entries (newest first) filtered by role, type, identity, date
// range and team, paged 20 at a time in both directions, with selection for the detail pages and
// the hard delete of the checked entries with everything that hangs off them.
class Record_PageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant records READ records CONSTANT)
    Q_PROPERTY(QStringList recordTypes READ recordTypes CONSTANT)
    Q_PROPERTY(bool haveNewRecord READ haveNewRecord NOTIFY haveNewRecordChanged)
    Q_PROPERTY(bool haveEndRecord READ haveEndRecord NOTIFY haveEndRecordChanged)
    Q_PROPERTY(bool onlyCooperation READ onlyCooperation NOTIFY onlyCooperationChanged)
    Q_PROPERTY(bool onlyCentralControl READ onlyCentralControl NOTIFY onlyCentralControlChanged)
    Q_PROPERTY(QString identityStr READ identityStr WRITE setIdentityStr NOTIFY identityStrChanged)
    Q_PROPERTY(int recordTypeIndex READ recordTypeIndex WRITE setRecordTypeIndex NOTIFY recordTypeIndexChanged)
    Q_PROPERTY(bool moreCondition READ moreCondition WRITE setMoreCondition NOTIFY moreConditionChanged)
    Q_PROPERTY(QString beginDate READ beginDate WRITE setBeginDate NOTIFY beginDateChanged)
    Q_PROPERTY(QString endDate READ endDate WRITE setEndDate NOTIFY endDateChanged)
    Q_PROPERTY(QString teamName READ teamName WRITE setTeamName NOTIFY teamNameChanged)
    Q_PROPERTY(bool searchOnlyCooperation READ searchOnlyCooperation NOTIFY searchOnlyCooperationChanged)
    Q_PROPERTY(bool searchOnlyCentralControl READ searchOnlyCentralControl NOTIFY searchOnlyCentralControlChanged)
    Q_PROPERTY(QString searchIdentityStr READ searchIdentityStr NOTIFY searchIdentityStrChanged)
    Q_PROPERTY(int searchRecordTypeIndex READ searchRecordTypeIndex NOTIFY searchRecordTypeIndexChanged)
    Q_PROPERTY(bool searchMoreCondition READ searchMoreCondition NOTIFY searchMoreConditionChanged)
    Q_PROPERTY(QString searchBeginDate READ searchBeginDate NOTIFY searchBeginDateChanged)
    Q_PROPERTY(QString searchEndDate READ searchEndDate NOTIFY searchEndDateChanged)
    Q_PROPERTY(QString searchTeamName READ searchTeamName NOTIFY searchTeamNameChanged)
    Q_PROPERTY(bool allChildrenChecked READ allChildrenChecked NOTIFY allChildrenCheckedChanged)
    Q_PROPERTY(bool anyChildChecked READ anyChildChecked NOTIFY anyChildCheckedChanged)
    // The selected entry is an activity that an interruption ended (its results are incomplete).
    Q_PROPERTY(bool selectedInterrupted READ selectedInterrupted NOTIFY recordSelected)
public:
    static constexpr int PageSize = 20;

    explicit Record_PageVModel(QObject *parent = nullptr);
    ~Record_PageVModel() override;

    // Set-up for a page not made by QML: the argument part (otherwise the QML singleton) and the
    // database (otherwise the storage's).
    void setMenuArg(MenuArgPart *menuArg) { m_menuArg = menuArg; }
    void setDatabase(const QSqlDatabase &db) { m_db = db; }

    QVariant records() const;
    QStringList recordTypes() const;
    const QList<Record_PageItem *> &rows() const { return m_rows; }
    bool haveNewRecord() const { return m_haveNewRecord; }
    bool haveEndRecord() const { return m_haveEndRecord; }
    bool onlyCooperation() const { return m_onlyCooperation; }
    bool onlyCentralControl() const { return m_onlyCentralControl; }
    QString identityStr() const { return m_identityStr; }
    void setIdentityStr(const QString &value);
    int recordTypeIndex() const { return m_recordTypeIndex; }
    void setRecordTypeIndex(int value);
    bool moreCondition() const { return m_moreCondition; }
    void setMoreCondition(bool value);
    QString beginDate() const { return m_beginDate; }
    void setBeginDate(const QString &value);
    QString endDate() const { return m_endDate; }
    void setEndDate(const QString &value);
    QString teamName() const { return m_teamName; }
    void setTeamName(const QString &value);
    bool searchOnlyCooperation() const { return m_searchOnlyCooperation; }
    bool searchOnlyCentralControl() const { return m_searchOnlyCentralControl; }
    QString searchIdentityStr() const { return m_searchIdentityStr; }
    int searchRecordTypeIndex() const { return m_searchRecordTypeIndex; }
    bool searchMoreCondition() const { return m_searchMoreCondition; }
    QString searchBeginDate() const { return m_searchBeginDate; }
    QString searchEndDate() const { return m_searchEndDate; }
    QString searchTeamName() const { return m_searchTeamName; }
    bool allChildrenChecked() const { return m_allChildrenChecked; }
    bool anyChildChecked() const { return m_anyChildChecked; }
    bool selectedInterrupted() const;

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void pulldown();
    Q_INVOKABLE void pullup();
    Q_INVOKABLE void changeOnlyCoperation(bool flag);
    Q_INVOKABLE void changeOnlyCentralControl(bool flag);
    Q_INVOKABLE void changeItemCheck(int index, bool flag);
    Q_INVOKABLE void updateAllCheck();
    Q_INVOKABLE void selectRecord(int index);
    // False when nothing was deleted: nothing checked, a session or login holds the instance, or
    // the database refused a statement (then every entry and detail row stays as it was).
    Q_INVOKABLE bool deleteRecords();

public slots:
    void onRecordCreated();

signals:
    void haveNewRecordChanged();
    void haveEndRecordChanged();
    void onlyCooperationChanged();
    void onlyCentralControlChanged();
    void identityStrChanged();
    void recordTypeIndexChanged();
    void moreConditionChanged();
    void beginDateChanged();
    void endDateChanged();
    void teamNameChanged();
    void searchOnlyCooperationChanged();
    void searchOnlyCentralControlChanged();
    void searchIdentityStrChanged();
    void searchRecordTypeIndexChanged();
    void searchMoreConditionChanged();
    void searchBeginDateChanged();
    void searchEndDateChanged();
    void searchTeamNameChanged();
    void allChildrenCheckedChanged();
    void anyChildCheckedChanged();
    void recordSelected();

private:
    // What a delete leaves to clean up once its transaction is committed.
    struct Leftovers
    {
        QSet<qlonglong> batches;
        QSet<QString> centralPictures;
        QSet<QString> centralAnnouncements;
        QSet<QString> seatAnnouncements;
        QSet<QString> seatResponder;
        QSet<QString> seatVote;
        QSet<QString> seatTrueOrFalse;
    };

    QSqlDatabase database() const;
    void loadPage(bool older);
    void clearSelection(bool announce);
    void setHaveNewRecord(bool value);
    void setHaveEndRecord(bool value);
    void setAllChildrenChecked(bool value);
    void setAnyChildChecked(bool value);
    void recomputeChecks();
    bool deleteChecked(const QString &configuredKey, Leftovers &leftovers);
    void collect(const Record_PageItem &row, const QString &configuredKey, Leftovers &leftovers) const;
    void dropCheckedRows();
    void cleanUp(const Leftovers &leftovers);
    void removeEmptyBatches(const QSet<qlonglong> &batches);
    bool fileStillNamed(const QString &name, bool cooperation, int logType);
    void ensureAnnouncementStore();

    QSqlDatabase m_db;
    QPointer<MenuArgPart> m_menuArg;
    std::unique_ptr<AnnouncementHelper> m_announcements;
    QList<Record_PageItem *> m_rows; // owned
    std::unique_ptr<GeneralListModelBase> m_model;
    QList<int> m_typeValues;
    Record_PageItem *m_selected = nullptr;
    bool m_haveNewRecord = true;
    bool m_haveEndRecord = false;
    bool m_onlyCooperation = false;
    bool m_onlyCentralControl = false;
    QString m_identityStr;
    int m_recordTypeIndex = 0;
    bool m_moreCondition = false;
    QString m_beginDate;
    QString m_endDate;
    QString m_teamName;
    bool m_searchOnlyCooperation = false;
    bool m_searchOnlyCentralControl = false;
    QString m_searchIdentityStr;
    int m_searchRecordTypeIndex = 0;
    bool m_searchMoreCondition = false;
    QString m_searchBeginDate;
    QString m_searchEndDate;
    QString m_searchTeamName;
    bool m_allChildrenChecked = false;
    bool m_anyChildChecked = false;
};
