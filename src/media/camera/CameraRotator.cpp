#include "media/camera/CameraRotator.h"

#include "media/camera/VideoRotator.h"

bool CameraRotator::open(int width, int height, int pixelFormat, int rotationType, int flipType)
{
    close();
    const bool turned = rotationType == 1 || rotationType == 3;
    m_outputWidth = turned ? height : width;
    m_outputHeight = turned ? width : height;
    if (rotationType < 0 || rotationType > 3 || (flipType != 0 && flipType != 4 && flipType != 5))
        return false;
    QVector<PictureFilterGraph::Filter> chain = VideoRotator::filtersFor(rotationType);
    chain += VideoRotator::filtersFor(flipType);
    if (chain.isEmpty() || !m_graph.open(width, height, pixelFormat, chain))
        return false;
    m_active = true;
    return true;
}

bool CameraRotator::rotate(const unsigned char *src, unsigned char *dst)
{
    if (!m_active)
        return true;
    return m_graph.run(src, dst);
}

void CameraRotator::close()
{
    m_graph.close();
    m_active = false;
}
