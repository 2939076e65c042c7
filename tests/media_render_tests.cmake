# Read by ctest after the discovered tests: the cases that render, narrate or transcribe media
# with ffmpeg, espeak-ng and the speech decoder. Each keeps several cores busy for up to a minute
# or two, so ctest -jN counts it as several processors and runs only a few of them side by side;
# their time limit is what such a render needs on a loaded machine. A name that no longer
# exists is passed over.
set_tests_properties(
  VideoToolRoutes.CutsASquareCaptionedShortFromTheLongSample
  VideoToolRoutes.CaptionsASampleLinkInAPreset
  MotionRoutes.FacelessVideoIsNarratedInItsRatio
  MediaToolRoutes.SpeechIsHeardAlikeAtEverySampleRate
  MediaToolRoutes.EnglishSpeechIsTranscribedIntoCaptions
  MediaToolRoutes.CaptionCuesFollowTheSpokenTimes
  VideoToolRoutes.DubbingSpeaksOverEveryStretchOfSpeech
  RealRender.MultiTrackRenderOfLocalFilesThenResizes
  StudioTest.FacelessVideoIsBuiltOnTheLocalBackend
  LongFormRoutes.EditorRoutesReorderTrimAndReassemble
  LongFormRoad.PlanToBuiltVideoAndRegeneration
  ContentFlowRoutes.AShortVideoIsUpright
  AvatarRoutes.StockAvatarTurnsAPromptIntoAScript
  AvatarRoutes.AvatarFromThreePhotosSpeaksAScriptIntoAPlayableVideo
  StoredContent.AnIncognitoAvatarVideoIsServedFromItsJobUntilItsLifetimeEnds
  StoredContent.AnIncognitoLongFormPlanIsHeldUntilItsLifetimeEnds
  IncognitoFiles.GoWhenTheServerStopsBeforeTheirLifetimeEnds
  TimelineRender.EveryLaneIsCompositedInTheTimelinesFrameAndLength
  TimelineRender.SampleMediaAreServedByTheServer
  PROPERTIES PROCESSORS 3 TIMEOUT 300)
