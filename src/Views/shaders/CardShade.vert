#version 440
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 cardPoint;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float dim;
    float bandEnd;
    float bandTop;
    vec4 crop;
    vec4 background;
    float pictureShown;
};

void main()
{
    cardPoint = qt_MultiTexCoord0;
    gl_Position = qt_Matrix * qt_Vertex;
}
