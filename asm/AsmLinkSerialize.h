#pragma once

#include "asm/AsmSerialize.h"

class AsmLink;

// Writes a link into its meta entity, or builds and attaches a link from one.
class AsmLinkSerialize : public AsmSerialize
{
public:
    explicit AsmLinkSerialize(AsmLink* link);
    explicit AsmLinkSerialize(OrvQLNEntity* metaEntity);

    void SynchFromLink();
    // Writes the link's records as SynchFromLink and Serialize would; a plain
    // link's meta record is written straight from the link.
    void Write(std::ostream* out);
    void SynchToLink();
    AsmLink* GetLink() const { return mLink; }

private:
    void SynchFromMetaData();
    bool WriteRecord(std::ostream& out);
    void AddRelEntity();
    void SynchToFatherAndChild();
    void SynchToMetaData();
    void AttachRelEntity();

    AsmLink* mLink = nullptr;
};
