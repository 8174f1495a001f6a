// placeholder until the audio layer lands
