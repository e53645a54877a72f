// The accessor itself names options.
std::string OrvOpt::Text(OrvOptId id);
