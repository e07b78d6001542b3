#pragma once

struct Low
{
};
