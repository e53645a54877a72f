#pragma once
// The session's update manager: update lock, interpart delay and the delete list.

#include <vector>

namespace NXOpen
{

class TaggedObject;

class Update
{
public:
    enum Option
    {
        OptionLater = 0,
        OptionNow = 1
    };

    void SetUpdateLock(bool lock);
    bool UpdateLock() const;
    void SetInterpartDelay(bool delay);
    bool InterpartDelay() const;
    // Deletes the objects at once; returns the number of objects that could not be deleted.
    int AddToDeleteList(const std::vector<TaggedObject*>& objects);

private:
    friend class Session;
    Update() = default;
    bool m_lock = false;
    bool m_interpartDelay = false;
};

} // namespace NXOpen
