#include "media/camera/VideoRotator.h"

QVector<PictureFilterGraph::Filter> VideoRotator::filtersFor(int type)
{
    switch (type) {
    case 1:
        return {{"transpose", "dir=clock"}};
    case 2:
        return {{"hflip", {}}, {"vflip", {}}};
    case 3:
        return {{"transpose", "dir=cclock"}};
    case 4:
        return {{"hflip", {}}};
    case 5:
        return {{"vflip", {}}};
    default:
        return {};
    }
}

bool VideoRotator::open(int width, int height, int pixelFormat, int rotationType)
{
    close();
    const bool turned = rotationType == 1 || rotationType == 3;
    m_outputWidth = turned ? height : width;
    m_outputHeight = turned ? width : height;
    const QVector<PictureFilterGraph::Filter> chain = filtersFor(rotationType);
    if (chain.isEmpty() || !m_graph.open(width, height, pixelFormat, chain))
        return false;
    m_rotationType = rotationType;
    return true;
}

bool VideoRotator::rotate(const unsigned char *src, unsigned char *dst)
{
    if (m_rotationType == 0)
        return true;
    return m_graph.run(src, dst);
}

void VideoRotator::close()
{
    m_graph.close();
    m_rotationType = 0;
}
