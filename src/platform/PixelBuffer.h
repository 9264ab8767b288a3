#pragma once

// A block of plain values (pixels, heights) that is never made or copied value by value: a new block's
// zeros come from calloc (a big block's are the system's, not resident until written), a copy is one
// memcpy, and a block its owner writes whole is not filled first. Element-wise construction cost more
// than the pixel work itself in unoptimised builds and on every copy of a big picture.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class TPixelBuffer
{
    static_assert(std::is_trivially_copyable_v<T>, "a pixel buffer holds plain values only");

public:
    TPixelBuffer() = default;
    // Count values, each 0.
    static TPixelBuffer Zeroed(size_t Count) { return TPixelBuffer(Count, true); }
    // Count values of no defined content: for an owner that writes every one before it reads any.
    static TPixelBuffer Unfilled(size_t Count) { return TPixelBuffer(Count, false); }

    TPixelBuffer(const TPixelBuffer& Other) : TPixelBuffer(Other.FSize, false)
    {
        if (FSize) std::memcpy(FData, Other.FData, FSize * sizeof(T));
    }
    TPixelBuffer& operator=(const TPixelBuffer& Other)
    {
        if (this == &Other) return *this;
        if (FSize != Other.FSize) *this = TPixelBuffer(Other);
        else if (FSize) std::memcpy(FData, Other.FData, FSize * sizeof(T));
        return *this;
    }
    TPixelBuffer(TPixelBuffer&& Other) noexcept
        : FData(std::exchange(Other.FData, nullptr)), FSize(std::exchange(Other.FSize, 0))
    {
    }
    TPixelBuffer& operator=(TPixelBuffer&& Other) noexcept
    {
        std::swap(FData, Other.FData);
        std::swap(FSize, Other.FSize);
        return *this;
    }
    ~TPixelBuffer() { std::free(FData); }

    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    T* data() { return FData; }
    const T* data() const { return FData; }
    T& operator[](size_t Index) { return FData[Index]; }
    const T& operator[](size_t Index) const { return FData[Index]; }

    // Every value becomes Value.
    void Fill(T Value)
    {
        // Copies of a growing prefix: a few memcpy calls rather than one store per value.
        if (!FSize) return;
        FData[0] = Value;
        size_t done = 1;
        while (done < FSize) {
            const size_t step = done < FSize - done ? done : FSize - done;
            std::memcpy(FData + done, FData, step * sizeof(T));
            done += step;
        }
    }

private:
    TPixelBuffer(size_t Count, bool Zeroed)
    {
        if (!Count) return;
        if (Count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* memory = Zeroed ? std::calloc(Count, sizeof(T)) : std::malloc(Count * sizeof(T));
        if (!memory) throw std::bad_alloc();
        FData = static_cast<T*>(memory);
        FSize = Count;
    }

    T* FData = nullptr;
    size_t FSize = 0;
};
