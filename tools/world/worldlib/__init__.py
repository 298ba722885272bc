"""The simulated internet: namespaces, responders and content of one world."""
