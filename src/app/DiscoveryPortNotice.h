#pragma once

#include <QObject>

class Notice_Floating;
class TransUdper;

// Tells the user when the discovery socket could not take its port (another program holds it):
// without it no seat lists this teacher and this seat lists none. The socket's worker reports
// from its own thread; the notice goes out on the GUI thread once the event loop runs, so a
// launcher built after the failure still shows it.
class DiscoveryPortNotice : public QObject
{
    Q_OBJECT
public:
    DiscoveryPortNotice(TransUdper *udper, Notice_Floating *notice, QObject *parent = nullptr);

    static QString title();
    static QString text(quint16 port);

private:
    void check();

    TransUdper *m_udper;
    Notice_Floating *m_notice;
    bool m_told = false;
};
