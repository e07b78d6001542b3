#include "history/TemplateVote.h"

TemplateVote::TemplateVote(QObject *parent) : BaseDBModel(parent) {}
