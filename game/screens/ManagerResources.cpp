// Passing the shell's resource calls to the resource manager.
#include "ManagerResources.h"

#include "graphics/DDImage.h"
#include "resources/ResourceManager.h"

namespace Zest
{

// Reads the fixed manifest path, written with backslash separators, and returns the manager's
// parse result unchanged.
bool ManagerResources::LoadManifest()
{
    return mManager.ParseResourcesFile("properties\\resources.xml");
}

bool ManagerResources::LoadResources(const std::string& group)
{
    return mManager.LoadResources(group);
}

void ManagerResources::StartLoadResources(const std::string& group)
{
    mManager.StartLoadResources(group);
}

void ManagerResources::DecodeAhead(const std::string& group)
{
    mManager.DecodeAhead(group);
}

bool ManagerResources::LoadNextResource()
{
    return mManager.LoadNextResource();
}

int ManagerResources::GetNumResources(const std::string& group)
{
    return mManager.GetNumResources(group);
}

void ManagerResources::DeleteResources(const std::string& group)
{
    mManager.DeleteResources(group);
}

bool ManagerResources::HadError()
{
    return mManager.HadError();
}

std::string ManagerResources::GetErrorText()
{
    return mManager.GetErrorText();
}

std::string ManagerResources::GetFailedFile()
{
    return mManager.GetFailedFile();
}

Image* ManagerResources::LoadImage(const std::string& id)
{
    return mManager.LoadImage(id);
}

// The shell's free is the manager's delete of that one image id.
void ManagerResources::FreeImage(const std::string& id)
{
    mManager.DeleteImage(id);
}

// Only ResourceManagerException is caught here and thrown again as ResourceLookupError with the
// same message; any other exception passes through untouched, and a found image is returned as the
// manager gives it.
Image* ManagerResources::GetImageThrow(const std::string& id)
{
    try
    {
        return mManager.GetImageThrow(id);
    }
    catch (const ResourceManagerException& e)
    {
        throw ResourceLookupError(e.what());
    }
}

// Same translation as for images: the manager's lookup failure becomes ResourceLookupError
// carrying its text.
int ManagerResources::GetSoundThrow(const std::string& id)
{
    try
    {
        return mManager.GetSoundThrow(id);
    }
    catch (const ResourceManagerException& e)
    {
        throw ResourceLookupError(e.what());
    }
}

// Same translation again, for fonts.
Font* ManagerResources::GetFontThrow(const std::string& id)
{
    try
    {
        return mManager.GetFontThrow(id);
    }
    catch (const ResourceManagerException& e)
    {
        throw ResourceLookupError(e.what());
    }
}

} // namespace Zest
