// The application: builds the scene and runs the loop.
