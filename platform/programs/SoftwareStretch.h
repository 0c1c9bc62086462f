// A picture as SDL's software renderer stretches it with linear filtering; for test programs only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Platform::Programs
{

// `pixels` (0x00RRGGBB, `width` x `height`) drawn by a software renderer onto a `toWidth` x `toHeight` target,
// filtered linearly, as 0x00RRGGBB; empty when the renderer cannot be made.
inline std::vector<uint32_t> SoftwareRendererStretch(const std::vector<uint32_t>& pixels, int width, int height,
                                                     int toWidth, int toHeight)
{
    std::vector<uint32_t> out;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, toWidth, toHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target) return out;
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height)
                 : nullptr;
    if (texture && SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear) == 0 &&
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE) == 0 &&
        SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4) == 0 &&
        SDL_RenderCopy(renderer, texture, nullptr, nullptr) == 0)
    {
        SDL_RenderPresent(renderer);
        out.resize(size_t(toWidth) * size_t(toHeight));
        for (int y = 0; y < toHeight; ++y)
        {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(target->pixels) +
                                                                size_t(y) * size_t(target->pitch));
            for (int x = 0; x < toWidth; ++x) out[size_t(y) * size_t(toWidth) + size_t(x)] = row[x] & 0xFFFFFF;
        }
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    return out;
}

} // namespace Platform::Programs
