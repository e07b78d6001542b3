#pragma once

#include "board/graphics/GraphicBasic.h"
#include "board/graphics/GraphicReflectModel.h"
#include "board/ink/ReflectListModel.h"

#include <QList>

// The lists an ink layer keeps its graphics in, and the list model QML sees them through.
using GraphicList = QList<GraphicBasic *>;
using GraphicListModel = ReflectListModel<GraphicBasic, GraphicReflectModel>;
