#pragma once

#include <cstdint>

// The receive cursor of one connection: the bytes of the current socket read and the leading
// bytes of a frame that began in an earlier read. All framing state lives here, so one framer
// object can serve every connection.
class ParseBuffer
{
public:
    ParseBuffer(int limit, int carryCapacity);
    ~ParseBuffer();

    ParseBuffer(const ParseBuffer &) = delete;
    ParseBuffer &operator=(const ParseBuffer &) = delete;

    // Points the cursor at the bytes of one socket read (borrowed until the next call).
    void setInput(const uint8_t *bytes, int count);
    int available() const { return end - position; }

    void release();
    // Replaces the carry block by one of `size` bytes, keeping the carried bytes.
    void reserveCarry(int size);

    const uint8_t *data = nullptr;
    int position = 0;
    int end = 0;
    int limit = 0;
    uint8_t *carry = nullptr;
    int carryLength = 0;
    int carryCapacity = 0;
};
