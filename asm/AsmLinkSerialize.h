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
    void SynchToLink();
    AsmLink* GetLink() const { return mLink; }

private:
    void SynchFromMetaData();
    void AddRelEntity();
    void SynchToFatherAndChild();
    void SynchToMetaData();
    void AttachRelEntity();

    AsmLink* mLink = nullptr;
};
