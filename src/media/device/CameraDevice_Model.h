#pragma once

#include <QObject>
#include <QString>

// One camera with the picture mode it is opened in, as listed by CameraDevice_Provider. Beside what
// the pages show it carries what the reader opens: the input format and the device address.
class CameraDevice_Model : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY heightChanged)
    Q_PROPERTY(double minFrameRate READ minFrameRate WRITE setMinFrameRate NOTIFY minFrameRateChanged)
    Q_PROPERTY(double maxFrameRate READ maxFrameRate WRITE setMaxFrameRate NOTIFY maxFrameRateChanged)
    Q_PROPERTY(int position READ position WRITE setPosition NOTIFY positionChanged)
public:
    CameraDevice_Model() = default;

    QString name() const { return m_name; }
    void setName(const QString &v) { m_name = v; emit nameChanged(); }
    int width() const { return m_width; }
    void setWidth(int v) { m_width = v; emit widthChanged(); }
    int height() const { return m_height; }
    void setHeight(int v) { m_height = v; emit heightChanged(); }
    double minFrameRate() const { return m_minFrameRate; }
    void setMinFrameRate(double v) { m_minFrameRate = v; emit minFrameRateChanged(); }
    double maxFrameRate() const { return m_maxFrameRate; }
    void setMaxFrameRate(double v) { m_maxFrameRate = v; emit maxFrameRateChanged(); }
    // 0 unspecified, 1 back, 2 front.
    int position() const { return m_position; }
    void setPosition(int v) { m_position = v; emit positionChanged(); }

    QString inputFormat() const { return m_inputFormat; }
    void setInputFormat(const QString &v) { m_inputFormat = v; }
    QString device() const { return m_device; }
    void setDevice(const QString &v) { m_device = v; }

    void copyTo(CameraDevice_Model *other) const;

signals:
    void nameChanged();
    void widthChanged();
    void heightChanged();
    void minFrameRateChanged();
    void maxFrameRateChanged();
    void frameRateChanged();
    void positionChanged();

private:
    QString m_name;
    int m_width = 0;
    int m_height = 0;
    double m_minFrameRate = 0;
    double m_maxFrameRate = 0;
    int m_position = 0;
    QString m_inputFormat;
    QString m_device;
};
