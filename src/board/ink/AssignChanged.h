#pragma once

// Sets a drag handle's field and says whether it changed, so that a handle emits its change
// signal only when something moved.
template<typename T>
bool assignChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
