#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

// The records of one kind a PLMXML read makes, in their order, in blocks of
// 256: a record keeps its place while more are added (the reader holds the
// open ones), and a large document costs one allocation per 256 records
// instead of one per record or two.
template <class Record> class OrvPLMXMLRecordList
{
public:
    OrvPLMXMLRecordList() = default;
    OrvPLMXMLRecordList(const OrvPLMXMLRecordList&) = delete;
    OrvPLMXMLRecordList& operator=(const OrvPLMXMLRecordList&) = delete;
    ~OrvPLMXMLRecordList()
    {
        for (size_t i = 0; i < mSize; ++i)
            (*this)[i].~Record();
    }

    // A new record at the end, made with its defaults.
    Record& emplace_back()
    {
        if (mSize == mBlocks.size() * kBlockSize)
            mBlocks.emplace_back(new Slot[kBlockSize]);
        Record* record = ::new (static_cast<void*>(&mBlocks[mSize / kBlockSize][mSize % kBlockSize])) Record();
        ++mSize;
        return *record;
    }

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    Record& operator[](size_t index) { return *At(index); }
    const Record& operator[](size_t index) const { return *At(index); }
    Record& back() { return (*this)[mSize - 1]; }
    const Record& back() const { return (*this)[mSize - 1]; }

    class const_iterator
    {
    public:
        const_iterator(const OrvPLMXMLRecordList* list, size_t index) : mList(list), mIndex(index) {}
        const Record& operator*() const { return (*mList)[mIndex]; }
        const Record* operator->() const { return &(*mList)[mIndex]; }
        const_iterator& operator++()
        {
            ++mIndex;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return mIndex == other.mIndex; }
        bool operator!=(const const_iterator& other) const { return mIndex != other.mIndex; }

    private:
        const OrvPLMXMLRecordList* mList;
        size_t mIndex;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, mSize); }

private:
    static constexpr size_t kBlockSize = 256;
    // Room for one record, made and destroyed by the list.
    struct Slot
    {
        alignas(Record) unsigned char mBytes[sizeof(Record)];
    };
    Record* At(size_t index) const
    {
        return std::launder(reinterpret_cast<Record*>(mBlocks[index / kBlockSize][index % kBlockSize].mBytes));
    }

    std::vector<std::unique_ptr<Slot[]>> mBlocks;
    size_t mSize = 0;
};
