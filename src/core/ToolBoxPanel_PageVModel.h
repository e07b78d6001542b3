#pragma once

#include "core/GeneralListModel.h"
#include "core/ToolBox_PageItem.h"

#include <QObject>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

// The tool box tab: one page of 15 slots out of at most 10 pages. Edits and swaps stay in the items
// until pageSave; adding and removing pages is stored at once.
class ToolBoxPanel_PageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant itemList READ itemList CONSTANT)
    Q_PROPERTY(int pageNumber READ pageNumber NOTIFY pageNumberChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
    Q_PROPERTY(int pageMaxCount READ pageMaxCount CONSTANT)
    Q_PROPERTY(ToolBox_PageItem *editToolBox READ editToolBox NOTIFY editToolBoxChanged)
public:
    static constexpr int SlotCount = 15;

    // Starts a program (file, parameters, elevated, working folder) or opens an address; the
    // defaults are RunExe and the desktop's handler.
    using Launcher = std::function<bool(const QString &, const QString &, bool, const QString &)>;
    using UrlOpener = std::function<bool(const QUrl &)>;

    explicit ToolBoxPanel_PageVModel(QObject *parent = nullptr);
    ~ToolBoxPanel_PageVModel() override;

    QVariant itemList() { return m_model->toVariant(); }
    int pageNumber() const { return m_pageNumber; }
    int pageCount() const { return m_pageCount; }
    int pageMaxCount() const { return m_pageMaxCount; }
    ToolBox_PageItem *editToolBox() const { return m_editToolBox; }
    const QList<ToolBox_PageItem *> &items() const { return m_items; }

    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    void setUrlOpener(UrlOpener opener) { m_urlOpener = std::move(opener); }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void pageReload();
    Q_INVOKABLE void pageSave();
    Q_INVOKABLE void pagePrevious();
    Q_INVOKABLE void pageNext();
    Q_INVOKABLE void pageInsert();
    Q_INVOKABLE void pageRemove();
    Q_INVOKABLE void pageSkip(int _pageNumber);
    Q_INVOKABLE void itemEdit(int _index);
    Q_INVOKABLE void itemOpen(int _index);
    Q_INVOKABLE void itemExchange(int _srcNumber, int _dstNumber);
    Q_INVOKABLE void itemModified();

signals:
    void pageNumberChanged();
    void pageCountChanged();
    void editToolBoxChanged();

private:
    void loadPage();
    void clearList();
    void writePages(bool count);
    bool shiftPages(int fromPage, int by);

    int m_pageNumber = 0;
    int m_pageCount = 0;
    std::unique_ptr<GeneralListModel<ToolBox_PageItem>> m_model;
    const int m_pageMaxCount = 10;
    ToolBox_PageItem *m_editToolBox = nullptr; // one of m_items; valid until the list is cleared
    QList<ToolBox_PageItem *> m_items;         // owned
    Launcher m_launcher;
    UrlOpener m_urlOpener;
};
