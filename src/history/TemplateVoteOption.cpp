#include "history/TemplateVoteOption.h"

TemplateVoteOption::TemplateVoteOption(QObject *parent) : BaseDBModel(parent) {}
