#include "board/ink/InkEndpoint.h"

#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicPaint.h"
#include "board/ink/DragGraphicBar.h"
#include "board/ink/DragLine.h"
#include "board/ink/IInkManager.h"
#include "board/ink/InkItem.h"
#include "board/ink/OperationBasicEdit.h"

bool InkEndpoint::drag(int which, double deX, double deY, int count, IInkManager *manager)
{
    int &openRow = which == 1 ? m_startRow : m_endRow;
    auto *line = dynamic_cast<GraphicCommonLine *>(m_ink->selectedGraphic());
    if (count > 0) {
        if (!line)
            return false;
        const QRectF before = paintedArea(line);
        line->moveDot(deX, deY, which);
        DragLine *frame = manager->dragLine();
        frame->setShapeMode(false);
        if (which == 1)
            frame->updatePoint1(deX, deY);
        else
            frame->updatePoint2(deX, deY);
        frame->setGeometry(line->rect(), line->line(), line->outline());
        frame->updateHandles();
        manager->dragGraphicBar()->locationLine(frame->outlinePoints(), frame->outlinePointCount(), frame->x1(),
                                                frame->y1(), frame->x2(), frame->y2());
        manager->requestEditRepaint(line, before);
        return false;
    }
    if (openRow < 0) {
        if (line && m_ink->selectedIndex() >= 0)
            openRow = m_ink->selectedIndex();
        return false;
    }
    const int row = openRow;
    openRow = -1;
    auto *target = row < m_ink->graphicCount() ? dynamic_cast<GraphicCommonLine *>(m_ink->graphics().at(row)) : nullptr;
    if (!target)
        return false;
    target->endDot();
    const QLineF ends = target->line();
    auto record = std::make_unique<OperationEditDot>(&m_ink->graphics(), m_ink->model(), &m_ink->trash());
    record->setIndex(row);
    record->setDot(which == 1 ? ends.p1() : ends.p2(), which);
    m_ink->pushOperation(std::move(record));
    rowChanged(row);
    return true;
}
