// A fixed set of pictures loaded one by one the first time each is asked for.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>

namespace Zest
{

class Image;

// A slot asked for while empty is loaded once through the loader; one that fails to load stays empty and is not
// tried again until the loader is set anew. A slot given a picture keeps it. Asking loads even through a const
// set: loading is not a change anyone sees besides the time it takes.
template <size_t N>
class LazyPictures
{
public:
    using Loader = std::function<std::unique_ptr<Image>(size_t index)>;

    // Empties every slot; later asks load through the loader.
    void SetLoader(Loader load)
    {
        loader = std::move(load);
        Clear();
    }
    void Clear()
    {
        for (auto& slot : slots) slot.reset();
        tried.fill(false);
    }
    std::unique_ptr<Image>& operator[](size_t index) const
    {
        if (!slots[index] && !tried[index] && loader)
        {
            tried[index] = true;
            slots[index] = loader(index);
        }
        return slots[index];
    }
    // The slots as they stand, nothing loaded.
    auto begin() { return slots.begin(); }
    auto end() { return slots.end(); }
    static constexpr size_t size() { return N; }
    bool Loaded(size_t index) const { return slots[index] != nullptr; }

private:
    mutable std::array<std::unique_ptr<Image>, N> slots;
    mutable std::array<bool, N> tried{};
    Loader loader;
};

} // namespace Zest
