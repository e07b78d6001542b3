#include "platform/VirtualKeys.h"

#include <Qt>

namespace {

struct QtKeyPair
{
    int qtKey;
    int virtualKey;
};

// The named keys and the punctuation of a US keyboard, shifted and unshifted alike.
constexpr QtKeyPair Table[] = {
    {Qt::Key_Escape, 0x1B},      {Qt::Key_Tab, 0x09},         {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Backspace, 0x08},   {Qt::Key_Return, 0x0D},      {Qt::Key_Enter, 0x0D},
    {Qt::Key_Delete, 0x2E},      {Qt::Key_Home, 0x24},        {Qt::Key_End, 0x23},
    {Qt::Key_Left, 0x25},        {Qt::Key_Up, 0x26},          {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},        {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},
    {Qt::Key_Shift, 0xA0},       {Qt::Key_Control, 0xA2},     {Qt::Key_Meta, 0x5B},
    {Qt::Key_Alt, 0xA4},         {Qt::Key_Space, 0x20},
    {Qt::Key_ParenRight, 0x30},  {Qt::Key_Exclam, 0x31},      {Qt::Key_At, 0x32},
    {Qt::Key_NumberSign, 0x33},  {Qt::Key_Dollar, 0x34},      {Qt::Key_Percent, 0x35},
    {Qt::Key_AsciiCircum, 0x36}, {Qt::Key_Ampersand, 0x37},   {Qt::Key_Asterisk, 0x38},
    {Qt::Key_ParenLeft, 0x39},
    {Qt::Key_QuoteLeft, 0xC0},   {Qt::Key_AsciiTilde, 0xC0},  {Qt::Key_Minus, 0xBD},
    {Qt::Key_Underscore, 0xBD},  {Qt::Key_Equal, 0xBB},       {Qt::Key_Plus, 0xBB},
    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_BraceLeft, 0xDB},   {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_BraceRight, 0xDD},  {Qt::Key_Backslash, 0xDC},   {Qt::Key_Bar, 0xDC},
    {Qt::Key_Semicolon, 0xBA},   {Qt::Key_Colon, 0xBA},       {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},    {Qt::Key_Comma, VirtualKeys::Comma},
    {Qt::Key_Less, VirtualKeys::Comma},
    {Qt::Key_Period, 0xBE},      {Qt::Key_Greater, 0xBE},     {Qt::Key_Slash, 0xBF},
    {Qt::Key_Question, 0xBF},
};

} // namespace

int qtKeyToVirtualKey(int qtKey)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 0x70 + (qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    for (const QtKeyPair &pair : Table) {
        if (pair.qtKey == qtKey)
            return pair.virtualKey;
    }
    return 0;
}
