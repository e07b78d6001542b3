#pragma once

#include <QList>

class FileCollection_VModel;
class UploadEvent;

// The collected-files page as the collection module sees it while the page is shown; called in
// the GUI thread.
class IFileCollectionPage
{
public:
    // The row the page shows for the event's upload key, or null.
    virtual FileCollection_VModel *findRow(const UploadEvent &event) = 0;
    // Whether a new row belongs on the page; on true the page takes it (and owns it).
    virtual bool acceptRow(FileCollection_VModel *row) = 0;
    virtual void updateRow(int position, const QList<int> &roles) = 0;

protected:
    ~IFileCollectionPage() = default;
};
