#pragma once
// Puts the process-wide state of one class of qln back to its state at
// program start, so that tests do not depend on their order. Only tests,
// benchmarks and fuzz targets link it; the program never goes back.

class OrvQLNTestState
{
public:
    // Every mode back to not set, the installed test kept.
    static void ResetRunModes();
    // The folder modes alone.
    static void ResetFolderModes();
    // Forgets every key of the internal ids.
    static void ResetExportUtils();
    // A fresh, open grid.
    static void ResetEntityGrid();
    // Deletes the file and the entities it owns (nodes that still point to
    // them must be gone first), forgets the internal ids and the output
    // encoding.
    static void ResetFile();
    // Forgets every id: only when nothing holds a number any more.
    static void ResetIdTable();
    // The map, the revision and the trace switch; the map's generation moves on.
    static void ResetMappingUtils();
    // The caches, the warn-once flag and the trace switch.
    static void ResetMappingUtilsSpec();
    // The tables and switches; the generation moves on.
    static void ResetTypeUtils();
    // Keeps the type tables as they are, and brings them back to that state
    // (tests and fuzz targets that register every type once).
    static void SaveTypeUtils();
    static void RestoreTypeUtils();
    // Empties the registry, the switches decided by the first entity, the
    // serialization mode and the entity numbering; with no entity alive also
    // the id table and the type names.
    static void ResetEntityRegistry();
};
