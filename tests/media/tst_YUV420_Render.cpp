#include "media/render/YUV420_Render.h"

#include <QAbstractVideoSurface>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A video surface that keeps the formats it was started with and the frames presented to it.
class YUV420RenderRecordingSurface : public QAbstractVideoSurface
{
public:
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        if (type != QAbstractVideoBuffer::NoHandle)
            return {};
        return {QVideoFrame::Format_YUV420P};
    }
    bool start(const QVideoSurfaceFormat &format) override
    {
        if (format.frameSize().isValid())
            starts.append(format.frameSize());
        return QAbstractVideoSurface::start(format);
    }
    bool present(const QVideoFrame &frame) override
    {
        QVideoFrame copy(frame);
        if (!copy.map(QAbstractVideoBuffer::ReadOnly))
            return false;
        presented.append(QByteArray(reinterpret_cast<const char *>(copy.bits()), copy.mappedBytes()));
        sizes.append(frame.size());
        copy.unmap();
        return true;
    }

    QList<QSize> starts;
    QList<QSize> sizes;
    QList<QByteArray> presented;
};

QByteArray picture(int width, int height, char fill)
{
    return QByteArray(width * height * 3 / 2, fill);
}

} // namespace

class tst_YUV420_Render : public QObject
{
    Q_OBJECT

private slots:
    // The surface is started once per picture size: again when the size changes, not for every
    // picture of the same size; the bytes arrive as they were given.
    void reconfiguresOnNewSize()
    {
        YUV420RenderRecordingSurface surface;
        YUV420_Render render;
        render.setVideoSurface(&surface);
        QSignalSpy rendered(&render, &YUV420_Render::isRenderedChanged);

        render.render(16, 8, picture(16, 8, 'a'));
        render.render(16, 8, picture(16, 8, 'b'));
        QCOMPARE(surface.starts, QList<QSize>({QSize(16, 8)}));
        QVERIFY(surface.isActive());
        render.render(32, 16, picture(32, 16, 'c'));
        render.render(32, 16, picture(32, 16, 'd'));
        QCOMPARE(surface.starts, QList<QSize>({QSize(16, 8), QSize(32, 16)}));
        QCOMPARE(surface.sizes, QList<QSize>({QSize(16, 8), QSize(16, 8), QSize(32, 16), QSize(32, 16)}));
        QCOMPARE(surface.presented.size(), 4);
        QVERIFY(surface.presented[1].startsWith(picture(16, 8, 'b')));
        QVERIFY(surface.presented[3].startsWith(picture(32, 16, 'd')));
        QCOMPARE(render.width(), 32);
        QCOMPARE(render.height(), 16);
        QVERIFY(render.isRendered());
        QCOMPARE(rendered.count(), 1);

        render.clear();
        QVERIFY(!render.isRendered());
        QVERIFY(!surface.isActive());
    }

    // Data shorter than one picture of the stated size, or no size at all, is never presented.
    void refusesShortData_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bytes");
        QTest::newRow("one byte short") << 16 << 8 << 16 * 8 * 3 / 2 - 1;
        QTest::newRow("luma only") << 16 << 8 << 16 * 8;
        QTest::newRow("empty") << 16 << 8 << 0;
        QTest::newRow("zero width") << 0 << 8 << 64;
        QTest::newRow("negative height") << 16 << -8 << 1024;
    }

    void refusesShortData()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bytes);
        YUV420RenderRecordingSurface surface;
        YUV420_Render render;
        render.setVideoSurface(&surface);
        render.render(width, height, QByteArray(bytes, 'x'));
        QVERIFY(surface.presented.isEmpty());
        QVERIFY(surface.starts.isEmpty());
        // A whole picture afterwards is shown as usual.
        render.render(8, 4, picture(8, 4, 'y'));
        QCOMPARE(surface.sizes, QList<QSize>({QSize(8, 4)}));
    }

    // A surface handed over later gets the size the last picture set up.
    void surfaceSetLater()
    {
        YUV420_Render render;
        render.render(8, 4, picture(8, 4, 'z'));
        YUV420RenderRecordingSurface surface;
        render.setVideoSurface(&surface);
        render.render(8, 4, picture(8, 4, 'z'));
        QCOMPARE(surface.sizes, QList<QSize>({QSize(8, 4)}));
        QVERIFY(surface.isActive());
        render.setVideoSurface(nullptr);
        QVERIFY(!surface.isActive());
    }
};

QTEST_GUILESS_MAIN(tst_YUV420_Render)
#include "tst_YUV420_Render.moc"
