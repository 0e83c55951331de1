namespace rollbook {}
