#pragma once

#include <cstdint>

// An owned block of bytes from the C heap, at most 32767 bytes. A receive step may lend a
// received frame to a buffer for the time of a parse; a lent block is never freed by the borrower.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    virtual ~ByteBuffer();

    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;
    ByteBuffer(ByteBuffer &&other) noexcept;
    ByteBuffer &operator=(ByteBuffer &&other) noexcept;

    // The size is taken as a signed 16-bit value: 32768 and more leave a negative length and no
    // block, so every later write into the buffer fails for lack of room. Resizing to the
    // current length keeps the block and its bytes.
    void resize(int n);

    // Frees the own block and points the buffer at a block it does not own.
    void lend(const uint8_t *block, int blockLength);
    // Forgets a lent block (the buffer is then empty); does nothing to an owned one.
    void detach();
    bool isLent() const { return lent; }

    // Hands the owned block to the caller (who frees it with std::free); the buffer is empty after.
    // Null for a lent or empty buffer.
    uint8_t *takeBlock();

    // Replaces the contents by a copy of the given bytes; false (buffer emptied) beyond 32767.
    bool assign(const uint8_t *bytes, int count);

    uint8_t *data = nullptr;
    int length = 0;

private:
    void dropBlock();

    bool lent = false;
};
