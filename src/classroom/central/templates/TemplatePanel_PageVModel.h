#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>

class TemplateQuery_PageItem;

// The template tab: the templates of one kind (1 responder, 2 true/false, 3 vote), ten a page,
// highest rank first, with check boxes for deleting.
class TemplatePanel_PageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pageNumber READ pageNumber NOTIFY pageNumberChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
    Q_PROPERTY(int templateType READ templateType NOTIFY templateTypeChanged)
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(bool allChildrenChecked READ allChildrenChecked NOTIFY allChildrenCheckedChanged)
    Q_PROPERTY(bool anyChildChecked READ anyChildChecked NOTIFY anyChildCheckedChanged)
public:
    static constexpr int PageSize = 10;

    explicit TemplatePanel_PageVModel(QObject *parent = nullptr);
    ~TemplatePanel_PageVModel() override;

    int pageNumber() const { return m_pageNumber; }
    int pageCount() const { return m_pageCount; }
    int templateType() const { return m_templateType; }
    QVariantList items() const;
    bool allChildrenChecked() const { return m_allChildrenChecked; }
    bool anyChildChecked() const { return m_anyChildChecked; }
    const QList<TemplateQuery_PageItem *> &entries() const { return m_entries; }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void switchType(int _type);
    Q_INVOKABLE void deleteItems();
    Q_INVOKABLE void pagePrevious();
    Q_INVOKABLE void pageNext();
    Q_INVOKABLE void pageSkip(int _number);
    Q_INVOKABLE void updateAllCheck();
    Q_INVOKABLE void updateAllCheckStatus();
    Q_INVOKABLE void changeItemCheck(int _index, bool _flag);

signals:
    void pageNumberChanged();
    void pageCountChanged();
    void templateTypeChanged();
    void itemsChanged();
    void allChildrenCheckedChanged();
    void anyChildCheckedChanged();

private:
    void loadPage();
    void clearEntries();
    void setAllChildrenChecked(bool value);
    void setAnyChildChecked(bool value);

    int m_pageNumber = 0;
    int m_pageCount = 0;
    int m_templateType = 1;
    bool m_allChildrenChecked = false;
    bool m_anyChildChecked = false;
    QList<TemplateQuery_PageItem *> m_entries; // owned
};
